#pragma once
// Descriptors 0, 1 and 2 open before anything else: a program started with one of them closed would
// otherwise get the next file it opens (the item file) as that descriptor, and every message or line
// of output would land inside the player's save.

namespace itemed {

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed. On Windows it does nothing
// (the item file is a handle there, never one of those descriptors) and returns true. Returns false when that
// cannot be done; the caller must then stop before opening any file.
bool ОткрытьСтандартныеПотоки();

}  // namespace itemed

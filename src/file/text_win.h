#pragma once
// Windows only: UTF-8, the program's text everywhere, to and from the UTF-16 the Win32 calls take.

#include "byte_source.h"

#include <string>
#include <string_view>

namespace itemed {

std::wstring ВШирокую(std::string_view utf8);
std::string ВUtf8(std::wstring_view широкая);

// The UTF-8 path as Win32 takes it past 260 characters: absolute, with backslashes, and with the
// \\?\ prefix (\\?\UNC\ for a network path).
std::wstring ПутьДляWin32(std::string_view utf8);

// The system's own words for a Win32 error code, in UTF-8, without the trailing period and line break.
std::string ТекстОшибкиWin32(unsigned long код);

// A Win32 error as the editor's errno-style code (a sharing violation as КодФайлЗанят), with the
// system's own words.
ОшибкаВВ ОшибкаWin32(unsigned long код);

}  // namespace itemed

#include "item_index.h"

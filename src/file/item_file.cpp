#include "item_file.h"

#include "byte_source.h"

#include "VclTestEnvironment.h"

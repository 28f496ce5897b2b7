#include "app/GlobalHelper.h"

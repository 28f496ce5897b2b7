#pragma once
// The report engine's road to the system formats, which now live with the other value helpers.
#include "values/SystemFormats.h"

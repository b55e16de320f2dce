// Former name of fake_driver_table.h, kept only while tests outside the feeder's still include
// it; include fake_driver_table.h instead.
#pragma once

#include "fake_driver_table.h"

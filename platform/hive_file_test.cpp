#include <gtest/gtest.h>

#include "platform/hive_file.h"

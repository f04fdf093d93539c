#include <gtest/gtest.h>

#include "platform/profile.h"

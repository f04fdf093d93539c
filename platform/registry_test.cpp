#include <gtest/gtest.h>

#include "platform/registry.h"

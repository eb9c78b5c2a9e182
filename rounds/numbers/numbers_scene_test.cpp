#include "rounds/numbers/numbers_scene.h"

#include <gtest/gtest.h>

// Precompiled for the test executables: the Widgets set with GoogleTest and Qt Test.
#pragma once

#include "widgets_pch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>

// The base of the drawing tests: a hidden window with a current context and
// GRPGL set up on it, both gone after each test. The log is quiet, the
// profiler's timed reports are off and its counters start from zero.
//
// A fixture that adds to it calls GLFixture::SetUp() first and returns when
// HasFatalFailure() says there was no window; its TearDown lets go of its GL
// objects and then calls GLFixture::TearDown(), which ends the context.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "GLTestWindow.h"

class GLFixture : public ::testing::Test {
 protected:
  explicit GLFixture(int width = 32, int height = 32) : width(width), height(height) {}

  void SetUp() override;
  void TearDown() override;

  std::unique_ptr<GLTestWindow> window;

 private:
  int width;
  int height;
};

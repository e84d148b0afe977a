// SPDX-License-Identifier: ISC
#pragma once

// A test suite that loads the built VST3 module once, as a DAW does at scan time, and makes a
// fresh instance per case from it.

#include "Vst3Session.h"

#include <gtest/gtest.h>

namespace brinmoor::test {

class Vst3SessionSuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { session = new Vst3Session(BRINMOOR_VST3_BUNDLE); }
    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }
    static inline Vst3Session* session = nullptr;
};

} // namespace brinmoor::test

// A test suite that starts the sample site once on loopback, with the companion library loaded, for all its tests.
#pragma once
#include "companion/companion_support.h"
#include "sample_site.h"

#include <gtest/gtest.h>

class SampleSiteSuite : public ::testing::Test {
public:
    static inline SampleSite* site = nullptr;  // between the suite's first and last test

protected:
    static void SetUpTestSuite() {
        ensureCompanion();
        site = new SampleSite;
        site->start();
    }
    static void TearDownTestSuite() {
        delete site;
        site = nullptr;
    }
};

# SPDX-License-Identifier: Apache-2.0
# Copyright 2026 The vorn authors
# Data-model checks: the same expectations run natively and, in the cross
# builds, under qemu-user (scripts/cross).
vorn_add_test(NAME platform_32bit_test SOURCES platform_32bit_test.cc)
if(VORN_NEON)
  target_compile_definitions(platform_32bit_test PRIVATE VORN_EXPECT_NEON=1)
endif()

// Names parameterised tests after the `name` member of their case.
#ifndef TESTS_BY_NAME_H_
#define TESTS_BY_NAME_H_

#include <gtest/gtest.h>

#include <string>

struct ByName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& p) const {
    return p.param.name;
  }
};

#endif  // TESTS_BY_NAME_H_

// The colour order for two units, exactly: a shortest sequence of colours
// that holds each unit's colours in its order, from their longest common
// subsequence, found in time of the product of their lengths and room of
// their sum (Hirschberg's method).
#pragma once

#include <vector>

std::vector<int> shortest_supersequence(const std::vector<int> &a, const std::vector<int> &b);

// The colour order for two units, exactly: a shortest sequence of colours
// that holds each unit's colours in its order, from their longest common
// subsequence, found in room of their lengths' sum (Hirschberg's method)
// and, where the colours are few, 64 blocks a step.
#pragma once

#include <vector>

std::vector<int> shortest_supersequence(const std::vector<int> &a, const std::vector<int> &b);

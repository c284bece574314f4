// ZPAIR: two values kept together, equal when both values are equal. Used as
// a composite key of ZMAP (table cells by row and column).
#pragma once

template <class A, class B>
class ZPAIR {
 public:
  ZPAIR() : first(), second() {}
  ZPAIR(const A& a, const B& b) : first(a), second(b) {}

  bool operator==(const ZPAIR& other) const { return first == other.first && second == other.second; }
  bool operator!=(const ZPAIR& other) const { return !(*this == other); }

  A first;
  B second;
};

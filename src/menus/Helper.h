#pragma once
/// `Helper`: a plain class. Every level counts as unlocked, whatever the progress stored.

namespace scramble {

class Helper {
 public:
  static bool isUnlocked(int /*saved*/, int /*pos*/) { return true; }
};

}  // namespace scramble

#pragma once
// Room made ahead in a vector, so that the push_back that follows cannot
// throw: a caller that must not lose what it hands over (an object it owns,
// a record another list already holds) makes the room first.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Orrin::Core {

// Makes room for one more element, doubling the capacity when it is full.
template <class T, class A>
void RoomForOne(std::vector<T, A>& list) {
  if (list.size() == list.capacity())
    list.reserve(std::max<std::size_t>(8, list.capacity() * 2));
}

} // namespace Orrin::Core

/*
 * Checks a list whose elements keep their addresses while it grows, shrinks and gives elements
 * away. One helper fills a list with the strings "0" to n-1 and another copies a list into a plain
 * vector, so a test compares whole contents at once. Pointers saved beforehand tell the same
 * object from an equal copy.
 */
#include "core/foundation/stable_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zelkor {
namespace {

StableVector<std::string> numbered(int n) {
    StableVector<std::string> list;
    for (int i = 0; i < n; ++i) list.push_back(std::to_string(i));
    return list;
}

std::vector<std::string> contents(const StableVector<std::string>& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

// The point of the container: an element keeps its address whatever happens to the others.
TEST(StableVector, AnElementKeepsItsAddressWhileOthersComeAndGo) {
    StableVector<std::string> list = numbered(3);
    const std::string* one = &list[1];
    for (int i = 0; i < 1000; ++i) list.push_back("more");  // many regrowths
    list.insert(list.begin(), "front");
    // The insert moved "1" to index 2; removing "0" brings it back to index 1, where it is
    // checked.
    list.erase(list.begin() + 1);  // "0", before the watched element
    list.erase(list.begin() + 3, list.end());
    EXPECT_EQ(&list[1], one);
    EXPECT_EQ(contents(list), (std::vector<std::string>{"front", "1", "2"}));
}

TEST(StableVector, ATakenElementGoesBackAsTheSameObject) {
    StableVector<std::string> list = numbered(4);
    const std::string* two = &list[2];
    std::unique_ptr<std::string> taken = list.take(2);
    ASSERT_EQ(taken.get(), two);
    EXPECT_EQ(list.take(9), nullptr);  // out of range: nothing taken
    list.push_back("later");
    // The list is now "0", "1", "3", "later", so index 2 puts "2" back before "3".
    EXPECT_EQ(list.put_back(2, std::move(taken)), two);
    EXPECT_EQ(&list[2], two);
    const std::string* end = list.put_back(100, std::make_unique<std::string>("end"));
    EXPECT_EQ(end, &list.back());  // clamped to the end
    EXPECT_EQ(list.put_back(0, nullptr), nullptr);
    EXPECT_EQ(contents(list), (std::vector<std::string>{"0", "1", "2", "3", "later", "end"}));

    // Marked elements come out in position order; the rest stay where they were.
    const std::string* kept = &list[1];
    // One flag per element, nonzero meaning take: positions 0, 2 and 5 hold "0", "2" and "end".
    std::vector<std::unique_ptr<std::string>> out = list.take_marked({1, 0, 1, 0, 0, 1});
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(*out[0], "0");
    EXPECT_EQ(*out[1], "2");
    EXPECT_EQ(*out[2], "end");
    EXPECT_EQ(&list[0], kept);
    EXPECT_EQ(contents(list), (std::vector<std::string>{"1", "3", "later"}));
}

TEST(StableVector, CopiesAreDeepAndIteratorsAreRandomAccess) {
    const StableVector<std::string> list = numbered(5);
    StableVector<std::string> copy = list;
    EXPECT_NE(&copy[0], &list[0]);
    copy[0] = "changed";
    EXPECT_EQ(list[0], "0");
    // Assigning over a filled list must replace what it held, including "changed".
    copy = list;
    EXPECT_EQ(contents(copy), contents(list));
    const auto found = std::find(list.begin(), list.end(), "3");
    EXPECT_EQ(found - list.begin(), 3);
    EXPECT_EQ(*(list.end() - 1), "4");
    EXPECT_EQ(list.begin()[2], "2");
    EXPECT_EQ(list.end() - list.begin(), 5);
    StableVector<std::string> moved = std::move(copy);
    EXPECT_EQ(moved.size(), 5u);
}

}  // namespace
}  // namespace zelkor

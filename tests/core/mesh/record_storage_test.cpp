// Element-record storage: growth constructs records with the bytes value initialisation
// gives (whatever the reused storage held), and an overwrite growth leaves new records
// unconstructed while keeping the old ones and restoring ordinary growth afterwards.
#include "core/mesh/record_storage.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/mesh/records.h"

namespace zelkor {
namespace {

// Fills storage past the end with 0xA5 bytes, then gives the records back: the capacity
// keeps the stale bytes that the next growth lands on.
template <class T>
void soil_spare(RecordVector<T>& v, std::size_t n) {
    const std::size_t old = v.size();
    T junk;
    std::memset(static_cast<void*>(&junk), 0xA5, sizeof(T));
    v.resize(old + n, junk);
    v.resize(old);
}

template <class T>
void expect_growth_gives_value_initialised_records() {
    constexpr std::size_t kOld = 5, kAdd = 300;
    RecordVector<T> v(kOld);
    soil_spare(v, kAdd + 64);
    const T* storage = v.data();
    v.resize(kOld + kAdd);
    ASSERT_EQ(v.data(), storage);  // the growth landed on the soiled storage
    // What the records were before: a std::vector's value-initialised records.
    const std::vector<T> before(kOld + kAdd);
    EXPECT_EQ(std::memcmp(v.data(), before.data(), before.size() * sizeof(T)), 0)
        << typeid(T).name();
}

TEST(RecordStorage, GrowthGivesValueInitialisedRecordsOverStaleStorage) {
    static_assert(kOverwritableRecord<Vertex> && kOverwritableRecord<HalfEdge> &&
                  kOverwritableRecord<Edge> && kOverwritableRecord<Face> &&
                  kOverwritableRecord<CornerUv>);
    expect_growth_gives_value_initialised_records<Vertex>();
    expect_growth_gives_value_initialised_records<HalfEdge>();
    expect_growth_gives_value_initialised_records<Edge>();
    expect_growth_gives_value_initialised_records<Face>();
    expect_growth_gives_value_initialised_records<CornerUv>();
}

TEST(RecordStorage, OverwriteGrowthKeepsOldRecordsAndEndsWithItsScope) {
    RecordVector<Edge> v(3);
    v[1].half_edge = 7;
    soil_spare(v, 200);
    {
        const OverwriteGrowth outer;
        {
            const OverwriteGrowth inner;
            v.resize(100);
        }
        // Still inside the outer scope: the nested one restored "overwrite", not "construct".
        v.resize(150);
    }
    ASSERT_EQ(v.size(), 150u);
    EXPECT_EQ(v[1].half_edge, 7u);
    EXPECT_EQ(v[0].half_edge, kNoId);
    // Unconstructed: the stale bytes are still there until the caller writes.
    unsigned char raw[sizeof(Edge)];
    std::memcpy(raw, &v[120], sizeof(Edge));
    for (unsigned char b : raw) EXPECT_EQ(b, 0xA5);
    // After the scope, growth constructs again.
    v.resize(v.size() + 40);
    const Edge fresh;
    for (std::size_t i = 150; i < v.size(); ++i) {
        EXPECT_EQ(std::memcmp(&v[i], &fresh, sizeof(Edge)), 0) << i;
    }
}

}  // namespace
}  // namespace zelkor

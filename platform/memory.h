// Virtual-memory advice for large arrays, and room for arrays that stay on huge pages.
#pragma once
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

namespace zelkor::platform {

// Asks the system to back the whole 2 MiB pages inside [p, p + bytes) with huge pages
// when they are first touched. A mesh of a million faces commits hundreds of megabytes
// at once, and committing them 4 KiB at a time costs more than building the mesh. Only
// advice: nothing changes when the system declines, and ranges under 4 MiB are left
// alone (the rounding would waste more than it saves).
void advise_huge_pages(void* p, std::size_t bytes);

// Frees what take_huge_room took, the way it was taken.
class HugeRoomDeleter {
  public:
    HugeRoomDeleter() = default;
    explicit HugeRoomDeleter(bool whole_pages) : whole_pages_(whole_pages) {}
    void operator()(void* p) const noexcept;

  private:
    bool whole_pages_ = false;
};

// BYTES bytes of room, left unwritten. From 4 MiB on it is whole 2 MiB pages (its start
// aligned and its size rounded up), advised as above: a large array that merely starts and
// ends inside such pages keeps up to 4 MiB of its ends on 4 KiB pages, each committed on its
// own. Smaller rooms are as operator new gives them. WHOLE_PAGES tells HugeRoomDeleter which.
// Throws std::bad_alloc as operator new does.
void* take_huge_room(std::size_t bytes, bool& whole_pages);

template <class T>
using HugeArray = std::unique_ptr<T[], HugeRoomDeleter>;

// N records of T, left unwritten, on such room (for records with no construction to run).
template <class T>
HugeArray<T> huge_array_for_overwrite(std::size_t n) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    bool whole_pages = false;
    void* room = take_huge_room(n * sizeof(T), whole_pages);
    return HugeArray<T>(static_cast<T*>(room), HugeRoomDeleter(whole_pages));
}

}  // namespace zelkor::platform

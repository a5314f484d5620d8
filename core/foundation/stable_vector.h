// A sequence with the indexing and iteration of std::vector whose elements never move:
// each element lives in its own allocation, so adding, inserting or erasing other elements
// leaves pointers and references to an element valid until that element itself is erased.
// Records that name an element (undo records naming a definition's mesh, say) rely on it.
// Cost: as std::vector of pointers, plus one allocation per element.
#pragma once
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace zelkor {

template <class T>
class StableVector {
    using Slots = std::vector<std::unique_ptr<T>>;

    template <class Value, class Base>
    class Iter {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = std::remove_const_t<Value>;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        Iter() = default;
        explicit Iter(Base at) : at_(at) {}
        // A mutable iterator converts to a constant one.
        template <class V, class B>
        Iter(const Iter<V, B>& other)
            requires(std::is_const_v<Value> && !std::is_const_v<V>)
            : at_(other.base()) {}

        Base base() const { return at_; }
        reference operator*() const { return **at_; }
        pointer operator->() const { return at_->get(); }
        reference operator[](difference_type n) const { return *at_[n]; }
        Iter& operator++() { ++at_; return *this; }
        Iter operator++(int) { Iter old = *this; ++at_; return old; }
        Iter& operator--() { --at_; return *this; }
        Iter operator--(int) { Iter old = *this; --at_; return old; }
        Iter& operator+=(difference_type n) { at_ += n; return *this; }
        Iter& operator-=(difference_type n) { at_ -= n; return *this; }
        friend Iter operator+(Iter it, difference_type n) { return it += n; }
        friend Iter operator+(difference_type n, Iter it) { return it += n; }
        friend Iter operator-(Iter it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iter& a, const Iter& b) { return a.at_ - b.at_; }
        friend bool operator==(const Iter& a, const Iter& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const Iter& a, const Iter& b) { return a.at_ <=> b.at_; }

      private:
        Base at_{};
    };

  public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = Iter<T, typename Slots::iterator>;
    using const_iterator = Iter<const T, typename Slots::const_iterator>;

    StableVector() = default;
    StableVector(std::initializer_list<T> values) {
        for (const T& v : values) push_back(v);
    }
    StableVector(const StableVector& other) { copy_from(other); }
    StableVector(StableVector&&) noexcept = default;
    StableVector& operator=(const StableVector& other) {
        if (this != &other) {
            StableVector copy(other);
            slots_.swap(copy.slots_);
        }
        return *this;
    }
    StableVector& operator=(StableVector&&) noexcept = default;

    size_type size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    void reserve(size_type n) { slots_.reserve(n); }
    void clear() { slots_.clear(); }

    T& operator[](size_type i) { return *slots_[i]; }
    const T& operator[](size_type i) const { return *slots_[i]; }
    T& front() { return *slots_.front(); }
    const T& front() const { return *slots_.front(); }
    T& back() { return *slots_.back(); }
    const T& back() const { return *slots_.back(); }

    iterator begin() { return iterator(slots_.begin()); }
    iterator end() { return iterator(slots_.end()); }
    const_iterator begin() const { return const_iterator(slots_.begin()); }
    const_iterator end() const { return const_iterator(slots_.end()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void push_back(const T& value) { slots_.push_back(std::make_unique<T>(value)); }
    void push_back(T&& value) { slots_.push_back(std::make_unique<T>(std::move(value))); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        slots_.push_back(std::make_unique<T>(std::forward<Args>(args)...));
        return *slots_.back();
    }
    iterator insert(const_iterator at, T value) {
        const auto offset = at.base() - slots_.cbegin();
        return iterator(slots_.insert(slots_.begin() + offset, std::make_unique<T>(std::move(value))));
    }
    iterator erase(const_iterator at) {
        return iterator(slots_.erase(slots_.begin() + (at.base() - slots_.cbegin())));
    }
    iterator erase(const_iterator first, const_iterator last) {
        return iterator(slots_.erase(slots_.begin() + (first.base() - slots_.cbegin()),
                                     slots_.begin() + (last.base() - slots_.cbegin())));
    }
    // Takes element i out, handing over the element itself (its address is kept), so that
    // put_back can return the very same object later. Null when i is out of range.
    std::unique_ptr<T> take(size_type i) {
        if (i >= slots_.size()) return nullptr;
        std::unique_ptr<T> out = std::move(slots_[i]);
        slots_.erase(slots_.begin() + static_cast<difference_type>(i));
        return out;
    }
    // Puts a taken element back at position i (clamped to the end); null adds nothing.
    T* put_back(size_type i, std::unique_ptr<T> element) {
        if (!element) return nullptr;
        T* at = element.get();
        const size_type where = i < slots_.size() ? i : slots_.size();
        slots_.insert(slots_.begin() + static_cast<difference_type>(where), std::move(element));
        return at;
    }
    // Takes out every element whose flag in `marks` (one per element, by position) is set,
    // in position order, keeping the others in order. One pass.
    std::vector<std::unique_ptr<T>> take_marked(const std::vector<std::uint8_t>& marks) {
        std::vector<std::unique_ptr<T>> taken;
        std::size_t write = 0;
        for (std::size_t read = 0; read < slots_.size(); ++read) {
            if (read < marks.size() && marks[read]) {
                taken.push_back(std::move(slots_[read]));
                continue;
            }
            if (write != read) slots_[write] = std::move(slots_[read]);
            ++write;
        }
        slots_.resize(write);
        return taken;
    }

  private:
    void copy_from(const StableVector& other) {
        slots_.reserve(other.size());
        for (const auto& slot : other.slots_) slots_.push_back(std::make_unique<T>(*slot));
    }

    Slots slots_;
};

}  // namespace zelkor

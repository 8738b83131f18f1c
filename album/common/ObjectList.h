#pragma once
// A list of objects held by pointer that either owns them (frees them when they are deleted
// from it or when it is destroyed) or only refers to them. Elements may be of classes derived
// from T. Lists are not copyable; moving hands the objects over. An index outside the list
// throws std::out_of_range.

#include <cassert>
#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

template <class T>
class TObjectList {
 public:
  // Iterates over the elements as references.
  template <class Elem, class Base>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Elem;
    using difference_type = std::ptrdiff_t;
    using pointer = Elem*;
    using reference = Elem&;
    Iterator() = default;
    explicit Iterator(Base it) : fIt(it) {}
    Elem& operator*() const { return **fIt; }
    Elem* operator->() const { return *fIt; }
    Iterator& operator++() {
      ++fIt;
      return *this;
    }
    Iterator operator++(int) { return Iterator(fIt++); }
    bool operator==(const Iterator& other) const = default;

   private:
    Base fIt{};
  };
  using iterator = Iterator<T, typename std::vector<T*>::const_iterator>;

  explicit TObjectList(bool ownsObjects = true) : fOwnsObjects(ownsObjects) {}
  ~TObjectList() { Clear(); }
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;
  TObjectList(TObjectList&& other) noexcept
      : fItems(std::move(other.fItems)), fOwnsObjects(other.fOwnsObjects) {
    other.fItems.clear();
  }
  TObjectList& operator=(TObjectList&& other) noexcept {
    if (this != &other) {
      Clear();
      fItems = std::move(other.fItems);
      fOwnsObjects = other.fOwnsObjects;
      other.fItems.clear();
    }
    return *this;
  }

  bool OwnsObjects() const { return fOwnsObjects; }
  int Count() const { return static_cast<int>(fItems.size()); }
  bool IsEmpty() const { return fItems.empty(); }

  // Index 0..Count() - 1.
  T& operator[](int index) const {
    CheckIndex(index, Count() - 1);
    return *fItems[static_cast<std::size_t>(index)];
  }
  T* Item(int index) const { return &(*this)[index]; }
  T& First() const { return (*this)[0]; }
  T& Last() const { return (*this)[Count() - 1]; }

  // Appends a non-null object (owned from now on when the list owns its objects); gives its
  // index.
  int Add(T* item) {
    assert(item != nullptr);
    try {
      fItems.push_back(item);
    } catch (...) {
      if (fOwnsObjects) delete item;
      throw;
    }
    return Count() - 1;
  }
  int Add(std::unique_ptr<T> item) {
    assert(item != nullptr && fOwnsObjects);
    fItems.push_back(item.get());  // on failure the object stays with item and is freed
    item.release();
    return Count() - 1;
  }
  // Inserts before index (0..Count()); ownership as with Add.
  // Appends a new default object to an owning list and gives it.
  T& AddNew() {
    Add(std::make_unique<T>());
    return Last();
  }
  void Insert(int index, T* item) {
    assert(item != nullptr);
    CheckIndex(index, Count());
    try {
      fItems.insert(fItems.begin() + index, item);
    } catch (...) {
      if (fOwnsObjects) delete item;
      throw;
    }
  }
  // Removes the object at index and frees it when the list owns it.
  void Delete(int index) {
    T* item = Extract(index);
    if (fOwnsObjects) delete item;
  }
  // Removes the object at index without freeing it: the caller owns it now.
  T* Extract(int index) {
    CheckIndex(index, Count() - 1);
    T* item = fItems[static_cast<std::size_t>(index)];
    fItems.erase(fItems.begin() + index);
    return item;
  }
  // -1 when the object is not in the list.
  int IndexOf(const T* item) const {
    for (std::size_t i = 0; i < fItems.size(); ++i)
      if (fItems[i] == item) return static_cast<int>(i);
    return -1;
  }
  // Removes all objects, freeing them when the list owns them.
  void Clear() {
    if (fOwnsObjects)
      for (T* item : fItems)
        delete item;
    fItems.clear();
  }
  void Reserve(int count) { fItems.reserve(static_cast<std::size_t>(count)); }

  iterator begin() const { return iterator(fItems.cbegin()); }
  iterator end() const { return iterator(fItems.cend()); }

 private:
  static void CheckIndex(int index, int last) {
    if (index < 0 || index > last) throw std::out_of_range("list index out of bounds");
  }

  std::vector<T*> fItems;
  bool fOwnsObjects;
};

// CList and CStringList: doubly linked lists that own copies of their elements.
//
// Insertion order is kept and an element's address stays valid until that element is removed
// (callers hold pointers into lists the library owns). POSITION is an opaque cursor into one
// list; it stays valid until its element is removed. Copying a list copies every element.
#pragma once

#include <atsreport/CString.h>

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

struct __POSITION {};
using POSITION = __POSITION*;

template <class T, class ARG = const T&> class CList {
    struct Node : __POSITION {
        template <class U> explicit Node(U&& v) : value(std::forward<U>(v)) {}
        T value;
        Node* prev = nullptr;
        Node* next = nullptr;
    };

    // Elements are always copied in, so a reference argument type is taken as const: a
    // temporary can be added as well as a named element.
    using In =
        std::conditional_t<std::is_reference_v<ARG>, const std::remove_reference_t<ARG>&, ARG>;

public:
    // The block size is accepted for compatibility; nodes are allocated one by one so that
    // element addresses never move.
    explicit CList(int blockSize = 10) { (void)blockSize; }
    CList(const CList& other) { AddTail(other); }
    CList(CList&& other) noexcept { swap(other); }
    CList& operator=(const CList& other) {
        if (this != &other) {
            RemoveAll();
            AddTail(other);
        }
        return *this;
    }
    CList& operator=(CList&& other) noexcept {
        if (this != &other) {
            RemoveAll();
            swap(other);
        }
        return *this;
    }
    ~CList() { RemoveAll(); }

    int GetCount() const { return count_; }
    int GetSize() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }

    POSITION AddTail(In value) { return link(new Node(value), tail_, nullptr); }
    POSITION AddHead(In value) { return link(new Node(value), nullptr, head_); }
    // Moves a temporary in instead of copying it.
    POSITION AddTail(T&& value) requires std::is_reference_v<ARG> {
        return link(new Node(std::move(value)), tail_, nullptr);
    }
    // Appends copies of every element of another list (which may be this one).
    void AddTail(const CList& other) {
        Node* last = other.tail_;
        for (Node* n = other.head_; n; n = n->next) {
            AddTail(n->value);
            if (n == last)
                break;
        }
    }
    POSITION InsertBefore(POSITION pos, In value) {
        if (!pos)
            return AddHead(value);
        Node* at = node(pos);
        return link(new Node(value), at->prev, at);
    }
    POSITION InsertAfter(POSITION pos, In value) {
        if (!pos)
            return AddTail(value);
        Node* at = node(pos);
        return link(new Node(value), at, at->next);
    }

    POSITION GetHeadPosition() const { return head_; }
    POSITION GetTailPosition() const { return tail_; }
    // Returns the element at pos and moves pos to the next one (null after the tail).
    T& GetNext(POSITION& pos) {
        Node* n = node(pos);
        pos = n->next;
        return n->value;
    }
    const T& GetNext(POSITION& pos) const {
        Node* n = node(pos);
        pos = n->next;
        return n->value;
    }
    T& GetPrev(POSITION& pos) {
        Node* n = node(pos);
        pos = n->prev;
        return n->value;
    }
    const T& GetPrev(POSITION& pos) const {
        Node* n = node(pos);
        pos = n->prev;
        return n->value;
    }
    T& GetAt(POSITION pos) { return node(pos)->value; }
    const T& GetAt(POSITION pos) const { return node(pos)->value; }
    void SetAt(POSITION pos, In value) { node(pos)->value = value; }
    T& GetHead() { return head_->value; }
    const T& GetHead() const { return head_->value; }
    T& GetTail() { return tail_->value; }
    const T& GetTail() const { return tail_->value; }

    // Position of the first element equal to value after startAfter (from the head when null).
    POSITION Find(In value, POSITION startAfter = nullptr) const {
        Node* n = startAfter ? node(startAfter)->next : head_;
        for (; n; n = n->next)
            if (n->value == value)
                return n;
        return nullptr;
    }
    // Position of the zero-based index-th element, or null.
    POSITION FindIndex(int index) const {
        if (index < 0 || index >= count_)
            return nullptr;
        Node* n = head_;
        while (index-- > 0)
            n = n->next;
        return n;
    }

    void RemoveAt(POSITION pos) {
        Node* n = node(pos);
        (n->prev ? n->prev->next : head_) = n->next;
        (n->next ? n->next->prev : tail_) = n->prev;
        --count_;
        delete n;
    }
    T RemoveHead() {
        T v = std::move(head_->value);
        RemoveAt(head_);
        return v;
    }
    T RemoveTail() {
        T v = std::move(tail_->value);
        RemoveAt(tail_);
        return v;
    }
    void RemoveAll() {
        Node* n = head_;
        while (n) {
            Node* next = n->next;
            delete n;
            n = next;
        }
        head_ = tail_ = nullptr;
        count_ = 0;
    }

    template <class V, class NodePtr> class Iter {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = V*;
        using reference = V&;
        Iter() = default;
        explicit Iter(NodePtr n) : n_(n) {}
        V& operator*() const { return n_->value; }
        V* operator->() const { return &n_->value; }
        Iter& operator++() {
            n_ = n_->next;
            return *this;
        }
        Iter operator++(int) {
            Iter t = *this;
            n_ = n_->next;
            return t;
        }
        bool operator==(const Iter& o) const { return n_ == o.n_; }

    private:
        NodePtr n_ = nullptr;
    };
    using iterator = Iter<T, Node*>;
    using const_iterator = Iter<const T, const Node*>;
    iterator begin() { return iterator(head_); }
    iterator end() { return iterator(nullptr); }
    const_iterator begin() const { return const_iterator(head_); }
    const_iterator end() const { return const_iterator(nullptr); }

    void swap(CList& other) noexcept {
        std::swap(head_, other.head_);
        std::swap(tail_, other.tail_);
        std::swap(count_, other.count_);
    }

private:
    static Node* node(POSITION pos) { return static_cast<Node*>(pos); }
    POSITION link(Node* n, Node* prev, Node* next) {
        n->prev = prev;
        n->next = next;
        (prev ? prev->next : head_) = n;
        (next ? next->prev : tail_) = n;
        ++count_;
        return n;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    int count_ = 0;
};

// A list of texts; AddTail accepts a CString or a C string.
class CStringList : public CList<CString, const CString&> {
public:
    using CList::CList;
};

// CList and CStringList: doubly linked lists that own copies of their elements.
//
// Insertion order is kept and an element's address stays valid until that element is removed
// (callers hold pointers into lists the library owns). POSITION is an opaque cursor into one
// list; it stays valid until its element is removed. Copying a list copies every element.
//
// Memory: a list allocates one node at a time, or a block of nodes at once after Reserve. A
// removed element's node is kept for the list's next element; all of them are released when the
// list becomes empty.
#pragma once

#include <atsreport/CString.h>

#include <cstddef>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

struct __POSITION {};
using POSITION = __POSITION*;

template <class T, class ARG = const T&> class CList {
    // The element is constructed only while the node is in the list; a spare node links the
    // list's chain of spare nodes through `next`.
    struct Node : __POSITION {
        Node() {}
        ~Node() {}
        Node* prev = nullptr;
        Node* next = nullptr;
        union {
            T value;
        };
    };
    // Storage of one or more nodes, chained to be released together.
    struct Block {
        Block* next;
    };
    static constexpr std::size_t kBlockHeader =
        (sizeof(Block) + alignof(Node) - 1) / alignof(Node) * alignof(Node);
    static_assert(alignof(Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    // Elements are always copied in, so a reference argument type is taken as const: a
    // temporary can be added as well as a named element.
    using In =
        std::conditional_t<std::is_reference_v<ARG>, const std::remove_reference_t<ARG>&, ARG>;

public:
    // The block size is accepted for compatibility: nodes come one at a time unless Reserve
    // asks for more, and never move.
    explicit CList(int blockSize = 10) { (void)blockSize; }
    CList(const CList& other) {
        Reserve(other.count_);
        AddTail(other);
    }
    CList(CList&& other) noexcept { swap(other); }
    CList& operator=(const CList& other) {
        if (this != &other) {
            RemoveAll();
            Reserve(other.count_);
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

    // Makes room for n more elements in one allocation, for a caller that knows how many it
    // will add.
    void Reserve(int n) {
        if (n > spare_)
            AddBlock(static_cast<std::size_t>(n - spare_));
    }

    POSITION AddTail(In value) { return link(NewNode(value), tail_, nullptr); }
    POSITION AddHead(In value) { return link(NewNode(value), nullptr, head_); }
    // Moves a temporary in instead of copying it.
    POSITION AddTail(T&& value) requires std::is_reference_v<ARG> {
        return link(NewNode(std::move(value)), tail_, nullptr);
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
        return link(NewNode(value), at->prev, at);
    }
    POSITION InsertAfter(POSITION pos, In value) {
        if (!pos)
            return AddTail(value);
        Node* at = node(pos);
        return link(NewNode(value), at, at->next);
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
        FreeNode(n);
        if (--count_ == 0)
            ReleaseBlocks();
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
        for (Node* n = head_; n; n = n->next)
            n->value.~T();
        ReleaseBlocks();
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
        std::swap(spare_, other.spare_);
        std::swap(free_, other.free_);
        std::swap(blocks_, other.blocks_);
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

    // A spare node with the element constructed in it; the node stays spare when that throws.
    template <class U> Node* NewNode(U&& value) {
        if (!free_)
            AddBlock(1);
        Node* n = free_;
        ::new (static_cast<void*>(std::addressof(n->value))) T(std::forward<U>(value));
        free_ = n->next;
        --spare_;
        return n;
    }
    void FreeNode(Node* n) noexcept {
        n->value.~T();
        n->next = free_;
        free_ = n;
        ++spare_;
    }
    void AddBlock(std::size_t n) {
        char* raw = static_cast<char*>(::operator new(kBlockHeader + n * sizeof(Node)));
        blocks_ = ::new (static_cast<void*>(raw)) Block{blocks_};
        Node* nodes = reinterpret_cast<Node*>(raw + kBlockHeader);
        for (std::size_t i = n; i-- > 0;) { // the first node ends up first in the chain
            Node* node = ::new (static_cast<void*>(nodes + i)) Node;
            node->next = free_;
            free_ = node;
        }
        spare_ += static_cast<int>(n);
    }
    // Every element must have been destroyed.
    void ReleaseBlocks() noexcept {
        while (blocks_) {
            Block* next = blocks_->next;
            ::operator delete(static_cast<void*>(blocks_));
            blocks_ = next;
        }
        free_ = nullptr;
        spare_ = 0;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    int count_ = 0;
    int spare_ = 0;           // nodes on the spare chain
    Node* free_ = nullptr;    // the spare chain
    Block* blocks_ = nullptr; // every block of the list's nodes
};

// A list of texts; AddTail accepts a CString or a C string.
class CStringList : public CList<CString, const CString&> {
public:
    using CList::CList;
};

// Bounded single-producer, single-consumer queues between a host MIDI thread and the machine
// thread (or the machine thread and a JACK process callback). Lock-free: one atomic index per
// side, so neither side ever blocks the other, and a full queue drops instead of waiting (a
// real-time thread must never wait for the machine).
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

namespace vantor {

// Fixed-size items. CAPACITY must be a power of two; indices run freely and wrap by mask.
template <typename T, std::size_t CAPACITY>
class SpscQueue {
    static_assert(CAPACITY >= 2 && (CAPACITY & (CAPACITY - 1)) == 0, "capacity: a power of two");

public:
    // Producer side. False (item dropped) when the queue is full.
    bool push(const T& item) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == CAPACITY) return false;
        items_[head & (CAPACITY - 1)] = item;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    // Consumer side.
    std::optional<T> pop() {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return std::nullopt;
        T item = items_[tail & (CAPACITY - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return item;
    }
    // Either side; a snapshot.
    [[nodiscard]] bool empty() const {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }
    [[nodiscard]] static constexpr std::size_t capacity() { return CAPACITY; }

private:
    std::array<T, CAPACITY> items_{};
    alignas(64) std::atomic<std::size_t> head_{0};  // written by the producer only
    alignas(64) std::atomic<std::size_t> tail_{0};  // written by the consumer only
};

// Variable-length records (a whole MIDI message and the time it is due), packed into a byte
// ring so that a System Exclusive message needs no fixed slot of its maximum size. The
// consumer can look at the front record's time before taking it, which the JACK output needs
// to leave a message for a later period.
class SpscRecordRing {
public:
    struct Header {
        std::int64_t due;
        std::uint32_t size;
    };

    explicit SpscRecordRing(std::size_t capacityPow2)
        : mask_(capacityPow2 - 1), bytes_(new std::uint8_t[capacityPow2]) {}

    // Producer. False (record dropped) when it does not fit.
    bool push(std::int64_t due, const std::uint8_t* data, std::uint32_t size) {
        const std::size_t need = sizeof(Header) + size;
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (need > mask_ + 1 - (head - tail_.load(std::memory_order_acquire))) return false;
        const Header header{due, size};
        copy_in(head, reinterpret_cast<const std::uint8_t*>(&header), sizeof header);
        copy_in(head + sizeof header, data, size);
        head_.store(head + need, std::memory_order_release);
        return true;
    }
    // Either side: nothing is waiting (the consumer has taken every record).
    [[nodiscard]] bool empty() const {
        return tail_.load(std::memory_order_acquire) == head_.load(std::memory_order_acquire);
    }
    // Consumer: the front record's header, if any.
    [[nodiscard]] std::optional<Header> front() const {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return std::nullopt;
        Header header{};
        copy_out(tail, reinterpret_cast<std::uint8_t*>(&header), sizeof header);
        return header;
    }
    // Consumer: copies the front record's bytes to `out` (front()->size of them) and drops it.
    void pop_into(std::uint8_t* out) {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        Header header{};
        copy_out(tail, reinterpret_cast<std::uint8_t*>(&header), sizeof header);
        copy_out(tail + sizeof header, out, header.size);
        tail_.store(tail + sizeof header + header.size, std::memory_order_release);
    }

private:
    void copy_in(std::size_t at, const std::uint8_t* data, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) bytes_[(at + i) & mask_] = data[i];
    }
    void copy_out(std::size_t at, std::uint8_t* out, std::size_t n) const {
        for (std::size_t i = 0; i < n; ++i) out[i] = bytes_[(at + i) & mask_];
    }

    std::size_t mask_;
    std::unique_ptr<std::uint8_t[]> bytes_;
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace vantor

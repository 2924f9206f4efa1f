// What a thread keeps between uses (a buffer, a cache, spare blocks): one object per thread, made
// at the thread's first get() and destroyed when the thread ends. It stands in for a thread_local
// object with a destructor, which the Windows program cannot have: MinGW-w64's emulated TLS frees
// the storage of a thread's thread_local objects when the thread ends, before their destructors
// run, which then run on freed memory (a string's destructor frees whatever the heap wrote where
// its pointer was). Here the object is on the heap and a POSIX thread key (winpthreads on Windows)
// destroys it, on every system alike. (A trivially destructible thread_local, a pointer or a
// number, is safe on every system.)
//
// Meant as a static object (`static PerThread<std::string> heads;`): its key is never deleted,
// since threads may end after the static objects have gone.
#pragma once
#include <pthread.h>

#include <memory>
#include <new>
#include <system_error>

namespace tessaro::platform {

template <class T>
class PerThread {
public:
    // Throws std::system_error when the system has no key left.
    PerThread() {
        if (const int error = pthread_key_create(&key_, &destroy); error != 0)
            throw std::system_error(error, std::generic_category(), "pthread_key_create");
    }
    PerThread(const PerThread&) = delete;
    PerThread& operator=(const PerThread&) = delete;

    // The calling thread's object; std::bad_alloc when it cannot be made.
    T& get() {
        if (void* object = pthread_getspecific(key_)) return *static_cast<T*>(object);
        auto object = std::make_unique<T>();
        if (pthread_setspecific(key_, object.get()) != 0) throw std::bad_alloc();
        return *object.release();
    }

private:
    static void destroy(void* object) noexcept { delete static_cast<T*>(object); }

    pthread_key_t key_{};
};

}  // namespace tessaro::platform

#pragma once

// Shared native state, one object per type, reached by type from every command body and
// handler. Objects are registered during start-up and live until the process ends;
// registering a type twice is a programming error that start-up reports and stops on.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>

namespace veradin {

class StateRegistry {
  public:
    // Registers `object` under its type. False when that type is already registered; the
    // registry is then unchanged.
    template <typename T> [[nodiscard]] bool add(std::shared_ptr<T> object) {
        std::unique_lock lock(mutex_);
        return objects_.try_emplace(std::type_index(typeid(T)), std::move(object)).second;
    }

    template <typename T, typename... Args> [[nodiscard]] bool emplace(Args&&... args) {
        return add(std::make_shared<T>(std::forward<Args>(args)...));
    }

    // The object of type T, or nullptr when none was registered.
    template <typename T> std::shared_ptr<T> find() const {
        std::shared_lock lock(mutex_);
        auto it = objects_.find(std::type_index(typeid(T)));
        if (it == objects_.end()) {
            return nullptr;
        }
        return std::static_pointer_cast<T>(it->second);
    }

  private:
    // The lock only guards the map; objects guard their own content.
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

} // namespace veradin

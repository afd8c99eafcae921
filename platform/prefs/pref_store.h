// The preference store: typed values (int, float, string) by key, each set committed at once.
// Save() is the durable sync. Observers see every write and every flush (the headless trace).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

using PrefValue = std::variant<int, float, std::string>;
enum class PrefType { Int, Float, String };

PrefType TypeOf(const PrefValue& value);

class PrefObserver {
public:
    virtual ~PrefObserver() = default;
    virtual void OnPrefSet(std::string_view key, const PrefValue& value) = 0;
    virtual void OnPrefFlush() = 0;
};

class PrefStore {
public:
    virtual ~PrefStore() = default;

    bool HasKey(std::string_view key) const { return Find(key).has_value(); }
    std::optional<PrefType> TypeOfKey(std::string_view key) const;

    // A missing key or a value of another type yields the default, as a game engine's store does.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    void SetInt(std::string_view key, int value) { Set(key, PrefValue(value)); }
    void SetFloat(std::string_view key, float value) { Set(key, PrefValue(value)); }
    void SetString(std::string_view key, std::string_view value) { Set(key, PrefValue(std::string(value))); }
    void Set(std::string_view key, const PrefValue& value);

    // Durable sync: once it returns true, every value set so far survives a crash or power loss.
    // False (the store has logged why) when it could not be done.
    bool Save();

    // Every stored entry, ordered by key.
    virtual std::vector<std::pair<std::string, PrefValue>> All() const = 0;
    // Replaces the whole content in one transaction: on failure nothing changes.
    virtual bool ReplaceAll(const std::vector<std::pair<std::string, PrefValue>>& entries, std::string* error) = 0;

    void SetObserver(PrefObserver* observer) { observer_ = observer; }

protected:
    virtual std::optional<PrefValue> Find(std::string_view key) const = 0;
    virtual void Write(std::string_view key, const PrefValue& value) = 0;
    virtual bool Sync() = 0;

private:
    PrefObserver* observer_ = nullptr;
};

// Volatile store for tests and tools.
class MemoryPrefStore final : public PrefStore {
public:
    std::vector<std::pair<std::string, PrefValue>> All() const override;
    bool ReplaceAll(const std::vector<std::pair<std::string, PrefValue>>& entries, std::string* error) override;
    int syncCount = 0;

protected:
    std::optional<PrefValue> Find(std::string_view key) const override;
    void Write(std::string_view key, const PrefValue& value) override;
    bool Sync() override {
        ++syncCount;
        return true;
    }

private:
    std::vector<std::pair<std::string, PrefValue>> entries_;  // sorted by key
};

}  // namespace platform

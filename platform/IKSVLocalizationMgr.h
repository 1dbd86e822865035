#pragma once

#include <atomic>
#include <memory>

// Stand-in for the maker's localisation manager: it keeps the last language code it was given.
class IKSVLocalizationMgr
{
public:
    static std::shared_ptr<IKSVLocalizationMgr> SharedLocalizationMgr();

    void SetLanguage(int code) { m_language = code; }
    int Language() const { return m_language; }

private:
    std::atomic<int> m_language{0};
};

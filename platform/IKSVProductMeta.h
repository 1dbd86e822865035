/*
 * Holds the product's identifier, version and vendor strings. The factory fixes the identifier and
 * returns a shared pointer, while version and vendor are filled in afterwards through their
 * setters.
 */
#pragma once

#include <memory>
#include <string>

// Product metadata handed to the update service.
class IKSVProductMeta
{
public:
    static std::shared_ptr<IKSVProductMeta> MallocProductMeta(const std::string& identifier);

    void SetVersion(const std::string& version) { m_version = version; }
    void SetVendor(const std::string& vendor) { m_vendor = vendor; }

    const std::string& Identifier() const { return m_identifier; }
    const std::string& Version() const { return m_version; }
    const std::string& Vendor() const { return m_vendor; }

private:
    std::string m_identifier;
    std::string m_version;
    std::string m_vendor;
};

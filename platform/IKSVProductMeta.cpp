/*
 * Creates metadata that holds only the identifier; version and vendor stay empty until set.
 */
#include "platform/IKSVProductMeta.h"

std::shared_ptr<IKSVProductMeta> IKSVProductMeta::MallocProductMeta(const std::string& identifier)
{
    auto meta = std::make_shared<IKSVProductMeta>();
    meta->m_identifier = identifier;
    return meta;
}

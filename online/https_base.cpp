/*
 * Checks a replacement address before locking, then stores or copies the base under one mutex.
 */
#include "online/https_base.h"

#include "platform/text_utils.h"

namespace online {

bool isHttpsAddress(const std::string& address) {
    return address.size() > 8 && platform::lowerCased(address.substr(0, 8)) == "https://";
}

// defaultBase_ keeps only the pointer, so the text passed in must outlive this object.
HttpsBase::HttpsBase(const char* defaultBase) : defaultBase_(defaultBase), base_(defaultBase) {}

std::string HttpsBase::get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return base_;
}

bool HttpsBase::set(const std::string& base) {
    if (!base.empty() && !isHttpsAddress(base)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    base_ = base.empty() ? defaultBase_ : base;
    return true;
}

}  // namespace online

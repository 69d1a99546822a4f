// The one error type of the object store.
#pragma once
#include <stdexcept>
#include <string>

namespace Store {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Store

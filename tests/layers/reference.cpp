// A source of one layer that uses one function of another (TESSARO_REFERENCE, declared in
// TESSARO_REFERENCE_HEADER): it links when the layer may use the other, and fails to when the
// reference goes against the direction of the layers.
#include TESSARO_REFERENCE_HEADER

int main() {
    auto* volatile reference = &TESSARO_REFERENCE;
    return reference == nullptr ? 1 : 0;
}

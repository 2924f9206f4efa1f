// Linked with the whole of one layer and only the layers it names: it links when no source of
// the layer uses a layer above it or beside it.
int main() { return 0; }

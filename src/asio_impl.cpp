// Boost.Asio is compiled once, here, for every library and program of the service (its TLS part
// and Boost.Beast in http/asio_impl.cpp).
#include <boost/asio/impl/src.hpp>

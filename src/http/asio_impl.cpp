// Asio's TLS part and Boost.Beast are compiled once, here, instead of in every file that uses them
// (Asio itself in asio_impl.cpp of the base).
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>

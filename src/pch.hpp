// Precompiled for every translation unit of the service library: the heavy, stable headers.
#pragma once
#include <spdlog/spdlog.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/describe.hpp>
#include <boost/mp11.hpp>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

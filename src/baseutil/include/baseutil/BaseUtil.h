// Everything the base utility library offers, in one include.
#pragma once

#include <baseutil/Exceptions.h>
#include <baseutil/FileCopy.h>
#include <baseutil/SafeString.h>
#include <baseutil/SimpleBuffer.h>
#include <baseutil/StringView.h>
#include <baseutil/TextConvert.h>
#include <baseutil/TimeFormat.h>
#include <baseutil/Utf8.h>

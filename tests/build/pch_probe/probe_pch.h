#pragma once
#include "core_pch.h"
#include "probe_config.h"

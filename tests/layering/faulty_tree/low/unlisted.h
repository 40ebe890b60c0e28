#pragma once
// A header no layer lists among its sources.

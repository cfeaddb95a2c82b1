// A header beside the file that includes it.
#pragma once

# The replay behind pulsory-measure, shared by the tool and the sensor tests that run it.
set(KD_MEASURE_SOURCES
  ${CMAKE_SOURCE_DIR}/bench/measure/MeasurementReplay.cpp
  ${CMAKE_SOURCE_DIR}/bench/measure/MeasurementReplay.h
  ${CMAKE_SOURCE_DIR}/bench/measure/ReplayClock.cpp
  ${CMAKE_SOURCE_DIR}/bench/measure/ReplayClock.h
  ${CMAKE_SOURCE_DIR}/bench/measure/ReplayTimedCamera.cpp
  ${CMAKE_SOURCE_DIR}/bench/measure/ReplayTimedCamera.h
  ${CMAKE_SOURCE_DIR}/bench/measure/ReplayTimedWorkQueue.cpp
  ${CMAKE_SOURCE_DIR}/bench/measure/ReplayTimedWorkQueue.h)

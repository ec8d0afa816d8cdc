# Makes the README's sample clip with SAMPLE_SCRIPT in WORK_DIR, retimes it
# with RETIME and the typical request, and fails unless the retimed clip has
# the 180 frames the plan gives it (counted by FFPROBE) and its sound.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${SAMPLE_SCRIPT} ${WORK_DIR}/sample.mkv RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SAMPLE_SCRIPT} exited with ${status}: ${errors}")
endif()
execute_process(
  COMMAND ${RETIME} ${WORK_DIR}/sample.mkv ${WORK_DIR}/retimed.mkv --quiet
    --first_frame 48 --last_frame 191 --full_multiplier 2 --up_seconds 1 --down_seconds 1
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${RETIME} exited with ${status}: ${errors}")
endif()
execute_process(
  COMMAND ${FFPROBE} -v error -count_frames -show_entries stream=codec_type,nb_read_frames,duration
    -of compact=p=0:nk=1 ${WORK_DIR}/retimed.mkv
  RESULT_VARIABLE status OUTPUT_VARIABLE streams ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT streams MATCHES "^video\\|N/A\\|180\naudio\\|N/A\\|[0-9]+\n$")
  message(FATAL_ERROR "the retimed sample is not 180 frames with sound: ${streams}${errors}")
endif()

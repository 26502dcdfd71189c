# Series Sm generation C (the scanning-probe record's previous generation): the worked cases of
# the record, one per line, each expected value the decimal its rules give; models by name.

# A fresh record (its model: param_sm_c_test.cpp): both indexes 4, both values 1e-6, step times 100 s, simulation on.
qrx_record_cli_case(smc_fresh "m_bSimulation = 1\n.*m_nSensIndex = 4\nm_nSensIndex2 = 4\n.*m_fSensitivity = 9.99999997e-007\nm_fSensitivity2 = 9.99999997e-007\n.*m_fStepTime\\[0\\] = 100\n.*m_fStepTime\\[5\\] = 100\n"
                    SmC check m_nTechnique=30)
# Channel 2 rounds up to its decade; at or below 1.001e-13 nothing changes.
qrx_record_cli_case(smc_sens2_002 "m_nSensIndex2 = 0\n.*m_fSensitivity2 = 0.100000001\n" SmC sens2 m_fSensitivity2=0.02)
qrx_record_cli_case(smc_sens2_001 "m_nSensIndex2 = 1\n.*m_fSensitivity2 = 0.00999999978\n" SmC sens2 m_fSensitivity2=0.01)
qrx_record_cli_case(smc_sens2_2e6 "m_nSensIndex2 = 4\n.*m_fSensitivity2 = 9.99999975e-006\n" SmC sens2 m_fSensitivity2=2e-6)
qrx_record_cli_case(smc_sens2_5e14 "m_nSensIndex2 = 7\n.*m_fSensitivity2 = 4.99999991e-014\n" SmC sens2 m_nSensIndex2=7 m_fSensitivity2=5e-14)
qrx_record_cli_case(smc_sens2_zero "m_nSensIndex2 = 7\n.*m_fSensitivity2 = 0\n" SmC sens2 m_nSensIndex2=7 m_fSensitivity2=0)
# Chronocoulometry keeps its charge index; chronoamperometry follows the ladder.
qrx_record_cli_case(smc_sens_cc "m_nSensIndex = 14\n.*m_fSensitivity = 9.99999994e-009\n" SmC sens m_nTechnique=5 m_nSensIndex=14)
qrx_record_cli_case(smc_sens_ca "m_nSensIndex = 5\n.*m_fSensitivity = 9.99999997e-007\n" SmC sens m_nTechnique=4 m_nSensIndex=14)

# The class by the two-channel flag, and by model for the probe techniques.
qrx_record_cli_case(smc_cv_one "^class CCvSm00C\n" SmC edit m_nTechnique=0 --dialog cancel)
qrx_record_cli_case(smc_cv_two "^class CCvSm02C\n" SmC edit m_nTechnique=0 m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(smc_tafel_two "^class CTafelWkC\n" SmC edit m_nTechnique=3 m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(smc_cc_two "^class CCcWkC\n" SmC edit m_nTechnique=5 m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(smc_acv_two "^class CAcvWkC\n" SmC edit m_nTechnique=9 m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(smc_imp_one "^class CImpLxA\n" SmC edit m_nTechnique=14 --dialog cancel)
qrx_record_cli_case(smc_imp_two "^class CImpLxA\n" SmC edit m_nTechnique=14 m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(smc_secm_sm00 "^class CSecmSmC\n" SmC edit m_nTechnique=23 m_nModel=Sm00 --dialog cancel)
qrx_record_cli_case(smc_secm_sm10 "^class CSecmSm2C\n" SmC edit m_nTechnique=23 m_nModel=Sm10 --dialog cancel)
qrx_record_cli_case(smc_secm_sm20 "^class CSecmSm2C\n" SmC edit m_nTechnique=23 m_nModel=Sm20 --dialog cancel)
qrx_record_cli_case(smc_secm_other "^result 1\n" SmC edit m_nTechnique=23 m_nModel=1 --dialog cancel)
# Automatic sensitivity at 100 points per second is cleared before the dialog, even on Cancel.
qrx_record_cli_case(smc_cv_autosens_cancel "given m_bAutoSens = 0\n.*result 0\n.*m_bAutoSens = 0\n"
                    SmC edit m_nTechnique=0 m_fScanRate=0.1 m_fSampleInterval=0.001 m_bAutoSens=1 --dialog cancel)
# Auxiliary recording raises the record's interval to 1 mV; the dialog shows 0.5 mV.
qrx_record_cli_case(smc_cv_aux_shown "given m_fSampleInterval = 0.000500000024\n.*result 0\n.*m_fSampleInterval = 0.00100000005\n"
                    SmC edit m_nTechnique=0 m_fScanRate=0.1 m_fSampleInterval=0.0005 m_bAuxRecording=1 --dialog cancel)
# Two channels at 7 points per second: the box opens checked, OK clears it.
qrx_record_cli_case(smc_cv2_ratio7 "given m_bAutoSens = 1\n.*result 1\n.*m_bAutoSens = 0\n"
                    SmC edit m_nTechnique=0 m_bTwoChannel=1 m_fScanRate=0.007 m_fSampleInterval=0.001 m_bAutoSens=1 --dialog ok)
# CP at 0.4 ms with the current-control choice: both auxiliary flags end clear.
qrx_record_cli_case(smc_cp_short_interval "result 1\n.*m_bAuxCurrentControl = 0\n.*m_bAuxRecording = 0\n"
                    SmC edit m_nTechnique=15 m_fSampleInterval=0.0004 m_bAuxCurrentControl=1 --dialog ok)
# IMP: 4.95 cycles go in as 5.
qrx_record_cli_case(smc_imp_cycles "given m_nCycles = 5 2 1 1 1\n" SmC edit m_nTechnique=14 m_fAvrgCycles[6]=4.95 --dialog cancel)
# IMP: the dialog's bands run from 100K - 1M Hz down, the record's points per decade from
# 0.1 - 1 Hz down and then from 1 - 10 Hz up.
qrx_record_cli_case(smc_imp_points "given m_nPoints = 9 1 1 1 1 1 7 1 1 1 1\n"
                    SmC edit m_nTechnique=14 m_nPointsPerDecade[0]=7 m_nPointsPerDecade[10]=9 --dialog cancel)
# A galvanostatic record shows neither FT nor single frequency and keeps its mode unless one is picked.
qrx_record_cli_case(smc_imp_galvanostatic_kept "result 1\n.*m_nImpMode = 2\n" SmC edit m_nTechnique=14 m_nImpMode=2 --dialog ok)
qrx_record_cli_case(smc_imp_mode_picked "result 1\n.*m_nImpMode = 1\n"
                    SmC edit m_nTechnique=14 m_nImpMode=2 --dialog ok m_nMeasureMode=1)
# Technique 31: the invalid-id box, then the index conversion and the checks; result 1.
qrx_record_cli_case(smc_invalid_31 "^box [^:]*: Invalid technique ID = 31.\n\nPlease report.*\nresult 1\n"
                    SmC edit m_nTechnique=31)
# Index 13 gives 1e-7 on channel 1; channel 2 has no index 13.
qrx_record_cli_case(smc_index13 "result 1\n.*m_fSensitivity = 1.00000001e-007\nm_fSensitivity2 = 0.5\n"
                    SmC edit m_nTechnique=31 m_nSensIndex=13 m_nSensIndex2=13 m_fSensitivity2=0.5)
# SPC: "Create New Pattern" is not how a stand-in closes: the flag ends 0.
qrx_record_cli_case(smc_spc_ok "^class CSpcSmC\n.*result 1\n.*m_bNewPattern = 0\n" SmC edit m_nTechnique=34 m_bNewPattern=1 --dialog ok)

# Checks, each with the boxes it shows before the fields.
qrx_record_cli_case(smc_imp_galvanostatic "^beep\nbox Warning: The max freq for galvanostatic impedance is 1000 Hz. Automatically changed to 1000 Hz.\nm_bTwoChannel = 0\n.*m_fLowFreq = 100\nm_fHighFreq = 1000\n"
                    SmC check m_nTechnique=14 m_nImpMode=2 m_fHighFreq=100000 m_fLowFreq=1000)
qrx_record_cli_case(smc_imp_equal "^m_bTwoChannel = 0\n.*m_fLowFreq = 100\nm_fHighFreq = 1000\n"
                    SmC check m_nTechnique=14 m_fHighFreq=100 m_fLowFreq=100)
qrx_record_cli_case(smc_secm_speed "^beep\nbox Warning: \\(Increment distance / increment time\\) should not exceed maximum motor moving speed \\(3000um/s\\). Automatically increase the increment time.\nm_bTwoChannel = 0\n.*m_fIncrTime = 0.00400000019\n"
                    SmC check m_nTechnique=23 m_fXDistance=1000 m_fYDistance=1000 m_fIncrDist=10 m_fIncrTime=0.001)
qrx_record_cli_case(smc_secm_speed_pulse "^m_bTwoChannel = 0\n.*m_fIncrTime = 0.00100000005\n"
                    SmC check m_nTechnique=23 m_fXDistance=1000 m_fYDistance=1000 m_fIncrDist=10 m_fIncrTime=0.001 m_fPulseDuration=0.01)
qrx_record_cli_case(smc_step_budget "^beep\nbox Warning: Too many data points. Automatically increase the sample interval.\nm_bTwoChannel = 0\n.*m_fSampleInterval = 0.00800000038\n"
                    SmC check m_nTechnique=29 m_fCycles=1 m_fSampleInterval=0.001
                    m_fStepTime[0]=100 m_fStepTime[1]=100 m_fStepTime[2]=100 m_fStepTime[3]=100 m_fStepTime[4]=100 m_fStepTime[5]=100
                    m_fStepTime2[0]=100 m_fStepTime2[1]=100 m_fStepTime2[2]=100 m_fStepTime2[3]=100 m_fStepTime2[4]=100 m_fStepTime2[5]=100
                    --env dataLength=262144 dataPointInterval=9999)
# No sample interval: the budget is skipped and the fields stay.
qrx_record_cli_case(smc_step_no_interval "^m_bTwoChannel = 0\n.*m_fSampleInterval = 0\n"
                    SmC check m_nTechnique=29 m_fCycles=1 m_fSampleInterval=0 --env dataLength=262144)
qrx_record_cli_case(smc_cv2_scan_rate "^beep\nbox Warning: Maximum 100 V/s for two channel measurements. Automatically changed to 100 V/s.\nm_bTwoChannel = 0\n.*m_fScanRate = 100\n"
                    SmC check m_nTechnique=0 m_bE2Scan=1 m_fScanRate=200)
qrx_record_cli_case(smc_cv2_scan_rate_aux "^m_bTwoChannel = 0\n.*m_bE2Scan = 0\n.*m_fScanRate = 200\n"
                    SmC check m_nTechnique=0 m_bE2Scan=1 m_bAuxRecording=1 m_fScanRate=200)
qrx_record_cli_case(smc_ca_two_interval "^beep\nbox Warning: Minimum 2e-5 sec sample interval for two channel measurements. Automatically changed to 2e-5 sec.\nm_bTwoChannel = 0\n.*m_fSampleInterval = 1.99999995e-005\n"
                    SmC check m_nTechnique=4 m_bE2On=1 m_fSampleInterval=0.00001)
qrx_record_cli_case(smc_swv_two_frequency "^beep\nbox Warning: Maximum 25K Hz for two channel measurements. Automatically changed to 25K Hz.\nm_bTwoChannel = 0\n.*m_fFrequency = 25000\n"
                    SmC check m_nTechnique=8 m_bE2DiffScan=1 m_fFrequency=30000)
qrx_record_cli_case(smc_psc_sm20_z "^beep\nbox Warning: No constant current mode for Z scan. Automatically change to Amperometric mode.\nm_bTwoChannel = 0\n.*m_nSecmMode = 0\n"
                    SmC check m_nTechnique=25 m_nModel=Sm20 m_nScanDirection=2 m_nSecmMode=2 m_fXDistance=10 m_fIncrDist=1 m_fIncrTime=1)
qrx_record_cli_case(smc_psc_sm10_z "^m_bTwoChannel = 0\n.*m_nSecmMode = 2\n"
                    SmC check m_nTechnique=25 m_nModel=Sm10 m_nScanDirection=2 m_nSecmMode=2 m_fXDistance=10 m_fIncrDist=1 m_fIncrTime=1)
qrx_record_cli_case(smc_impt_1hz "m_fSampleInterval = 10\n" SmC check m_nTechnique=17 m_fFrequency=1 m_fAvrgCycles[5]=10 m_fSampleInterval=3)
qrx_record_cli_case(smc_impt_100hz "m_fSampleInterval = 2\n" SmC check m_nTechnique=17 m_fFrequency=100 m_fSampleInterval=0.5)
qrx_record_cli_case(smc_secm_grid "^m_bTwoChannel = 0\n.*m_fIncrDist = 4\n"
                    SmC check m_nTechnique=23 m_fXDistance=1500 m_fYDistance=100 m_fIncrDist=1 m_fIncrTime=1)
qrx_record_cli_case(smc_secm_grid_x "^beep\nbox Warning: Minimum 2 points needed for X direction.\nPlease readjust distance or increment.\nm_bTwoChannel"
                    SmC check m_nTechnique=23 m_fXDistance=1 m_fYDistance=100 m_fIncrDist=1 m_fIncrTime=1)

# The real cyclic voltammetry dialog under an X server, with the record's values; it closes as
# Cancel once its picture is saved.
find_program(XVFB_SERVER Xvfb)
if(XVFB_SERVER)
  add_test(NAME record_cli_smc_show_dialog
           COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/with-xvfb $<TARGET_FILE:qrx-record-cli> SmC edit m_fHighE=0.5 --show
                   --grab ${CMAKE_BINARY_DIR}/test.tmp/record_cli_smc_show_dialog.png)
  set_tests_properties(record_cli_smc_show_dialog PROPERTIES
    PASS_REGULAR_EXPRESSION "class CCvSm00C\n.*given m_fHighE = 0.5\n.*grabbed the dialog\ndialog 2\nresult 0"
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QRX_HOME=${CMAKE_BINARY_DIR}/test.tmp/record_cli;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp"
    TIMEOUT 300)
endif()

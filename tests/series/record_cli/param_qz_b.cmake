# The microbalance record of generation B, one case a line; expected values the worked
# cases' own.
# The rules before the dialog: at 1 V/s neither recording, and Cancel keeps them cleared.
qrx_record_cli_case(qzb_cv_cancel_fast "given m_bAuxRecord = 0\n.*given m_bQcmOn = 0\n.*result 0\nm_bAutoSens = 0\n.*m_bAuxRecording = 0\nm_bQcmOn = 0\n" QzB edit m_fScanRate=1 m_bQcmOn=1 m_bAuxRecording=1 m_bAutoSens=1 --dialog cancel)
# Both recordings asked for: the microbalance wins in CV, the auxiliary signal in CP.
qrx_record_cli_case(qzb_cv_qcm_wins "result 1\n.*m_bAuxRecording = 0\nm_bQcmOn = 1\n" QzB edit m_fScanRate=0.1 m_fHighE=0.5 m_bQcmOn=1 m_bAuxRecording=1 --dialog ok)
qrx_record_cli_case(qzb_cp_aux_wins "class CCpQzB\n.*result 1\n.*m_bAuxRecording = 1\nm_bQcmOn = 0\n" QzB edit m_iTechnique=15 m_fSampleInterval=0.01 m_bQcmOn=1 m_bAuxRecording=1 --dialog ok)
# The microbalance technique switches its recording on.
qrx_record_cli_case(qzb_qcm_on "class CQcm\n.*result 1\n.*m_bQcmOn = 1\n" QzB edit m_iTechnique=30 --dialog ok)
# Final E on the low vertex after an even count: the last segment goes.
qrx_record_cli_case(qzb_cv_drop_segment "m_bEnableFinalE = 0\n.*m_fInitPolarity = 0\nm_fCycles = 3\nm_fSegments = 3\n" QzB check m_fSegments=4 m_fCycles=4 m_bEnableFinalE=1 m_fHighE=0.5 m_fLowE=-0.5 m_fFinalE=-0.5)
# Sweep intervals: the ladder, then 21 above 0.001 V/s; 24 first and then no 21; 22 and 23
# on a window over 6.5535 V.
qrx_record_cli_case(qzb_lsv_warning_21 "^beep\nbox Warning: Minimum sample interval 0.001V when scan rate is greater than 0.001V/s.\nm_bAutoSens.*m_fSampleInterval = 0.00100000005\n" QzB check m_iTechnique=1 m_fScanRate=0.1 m_fSampleInterval=0.0004)
qrx_record_cli_case(qzb_lsv_slow_keeps "^m_bAutoSens = 0\n.*m_fSampleInterval = 0.000500000024\n" QzB check m_iTechnique=1 m_fScanRate=0.001 m_fSampleInterval=0.0004)
qrx_record_cli_case(qzb_cv_warning_24 "^beep\nbox Warning: Minimum sample interval 0.001V, if EQCM or Auxiliary channel enabled or Auto sensitivity.\nm_bAutoSens = 1\n.*m_fSampleInterval = 0.00100000005\n" QzB check m_bAutoSens=1 m_fSampleInterval=0.0002 m_fHighE=0.5 m_fLowE=-0.5)
qrx_record_cli_case(qzb_cv_warning_24_qcm "^beep\nbox Warning: Minimum sample interval 0.001V, if EQCM.*\nm_bAutoSens = 0\n.*m_fSampleInterval = 0.00100000005\n" QzB check m_bQcmOn=1 m_fSampleInterval=0.0002 m_fHighE=0.5 m_fLowE=-0.5)
qrx_record_cli_case(qzb_cv_warning_22 "^beep\nbox Warning: When scan potential range exceeds 6.5535V, sample interval 0.0005V is not valid. It is adjusted to 0.001V\nm_bAutoSens.*m_fSampleInterval = 0.00100000005\n" QzB check m_fScanRate=0.001 m_fHighE=3.5 m_fLowE=-3.5 m_fSampleInterval=0.0005)
qrx_record_cli_case(qzb_cv_warning_23 "^beep\nbox Warning: When scan potential range exceeds 6.5535V, sample interval 0.00015V is not valid. It is adjusted to 0.0002V\nm_bAutoSens.*m_fSampleInterval = 0.000199999995\n" QzB check m_fScanRate=0.001 m_fHighE=3.5 m_fLowE=-3.5 m_fSampleInterval=0.0001)
# Multi-potential steps: six steps of 100 s at 1 ms make 600000 points; a short interval
# allows 262120 whatever the data length; the plain box without a beep.
qrx_record_cli_case(qzb_step_budget "^box Warning: Too many data points. Automatically increase the sample interval.\nm_bAutoSens.*m_fSampleInterval = 0.00400000019\n" QzB check m_iTechnique=29 m_fCycles=1 m_fSampleInterval=0.001 --env dataLength=4194304 fastComPort=0)
# One step of 100 s fits the total but not 65535 points.
qrx_record_cli_case(qzb_step_long_step "^box Warning: Too many data points.*m_fSampleInterval = 0.00200000009\n" QzB check m_iTechnique=29 m_fCycles=1 m_fSampleInterval=0.001 m_fStepTime[1]=0 m_fStepTime[2]=0 m_fStepTime[3]=0 m_fStepTime[4]=0 m_fStepTime[5]=0 --env dataLength=262144)
# A sample interval of 0 starts from the dialog's 0.0001 s instead of doubling for ever.
qrx_record_cli_case(qzb_step_zero_interval "m_fSampleInterval = 0.0031999" QzB check m_iTechnique=29 m_fCycles=1 m_fSampleInterval=0)
# Special steps without a dialog: three sampled steps share the data length.
qrx_record_cli_case(qzb_special_steps "^m_bAutoSens.*m_fCycles = 87381\n" QzB check m_iTechnique=31 m_fCycles=100000 m_fSweepScanRate[1]=0.1 m_fSweepScanRate[3]=0.1 m_fSweepScanRate[5]=0.1 --env dataLength=262144)
# Impedance - time at 0 Hz: whole seconds, no division by 0.
qrx_record_cli_case(qzb_impt_zero_frequency "m_fSampleInterval = [1-9][0-9]*\n" QzB check m_iTechnique=17 m_fFrequency=0)
qrx_record_cli_case(qzb_impt_slow "m_fSampleInterval = 5\n" QzB check m_iTechnique=17 m_fFrequency=1 m_fBandCycles[4]=5 m_fSampleInterval=2)
qrx_record_cli_case(qzb_impt_fast "m_fSampleInterval = 2\n" QzB check m_iTechnique=17 m_fFrequency=100 m_fSampleInterval=1)
# An id without a dialog: the value from the index, the window from Init E and Final E.
qrx_record_cli_case(qzb_no_dialog "^result 1\n.*m_fInitE = 0.300000012\nm_fFinalE = -0.200000003\nm_fHighE = 0.300000012\nm_fLowE = -0.200000003\n.*m_fInitPolarity = 0\n.*m_fSensitivity = 0.00100000005\n" QzB edit m_iTechnique=23 m_iSensIndex=2 m_fInitE=0.3 m_fFinalE=-0.2 m_fInitPolarity=1)
qrx_record_cli_case(qzb_index_outside "m_fSensitivity = 0.00300000003\n" QzB edit m_iTechnique=23 m_iSensIndex=12 m_fSensitivity=0.003)
qrx_record_cli_case(qzb_sens_ladder "m_iSensIndex = 0\n.*m_fSensitivity = 0.100000001\n" QzB sens m_fSensitivity=0.02)
# The stripping current is a magnitude, even after Cancel.
qrx_record_cli_case(qzb_psa_magnitude "given m_fCathodicCurrent = 0.00100000005\n.*result 0\n.*m_fCathodicCurrent = 0.00100000005\n" QzB edit m_iTechnique=16 m_fCathodicCurrent=-0.001 --dialog cancel)

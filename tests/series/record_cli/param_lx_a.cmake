# The record of series Lx, generation A, one case a line; expected values the worked cases'
# own. It shows no box: every case that expects one field first starts at "^m_b".
# Sweeps: 0.2500005 V/s is too fast for auxiliary recording in CV, not in LSV.
qrx_record_cli_case(lxa_cv_aux_cleared "given m_bAuxRecord = 0\n.*result 0\n.*m_bAuxRecording = 0\n" LxA edit m_fScanRate=0.2500005 m_bAuxRecording=1 --dialog cancel)
qrx_record_cli_case(lxa_lsv_aux_kept "given m_bAuxRecording = 1\n.*result 0\n.*m_bAuxRecording = 1\n" LxA edit m_iTechnique=1 m_fScanRate=0.2500005 m_bAuxRecording=1 --dialog cancel)
qrx_record_cli_case(lxa_cv_fast_cancel "given m_bAutoSens = 0\ngiven m_bAuxRecord = 0\n.*result 0\nm_bOpenCircuitCleaning = 0\nm_bOpenCircuitCleaning2 = 0\nm_bAutoSens = 0\nm_bFtMode = 0\nm_bAuxRecording = 0\n" LxA edit m_fScanRate=1 m_bAutoSens=1 m_bAuxRecording=1 --dialog cancel)
# The dialog shows the interval as it was; OK brings 1 mV.
qrx_record_cli_case(lxa_cv_aux_interval "given m_fSampleInterval = 0.000500000024\n.*result 1\n.*m_fSampleInterval = 0.00100000005\n" LxA edit m_fScanRate=0.25 m_fSampleInterval=0.0005 m_bAuxRecording=1 m_fHighE=0.5 m_fLowE=-0.5 --dialog ok)
# CP: cleared on the way in, ticked again it survives OK.
qrx_record_cli_case(lxa_cp_aux_again "given m_bAuxSignal = 0\n.*result 1\n.*m_bAuxRecording = 1\n" LxA edit m_iTechnique=15 m_fSampleInterval=0.00049995 m_bAuxRecording=1 --dialog ok m_bAuxSignal=1)
# Ids without a dialog: 1, the window from Init E and Final E.
qrx_record_cli_case(lxa_no_dialog_23 "^result 1\n.*m_fHighE = 0.400000006\nm_fLowE = -0.100000001\n.*m_fInitPolarity = 1\n" LxA edit m_iTechnique=23 m_fInitE=-0.1 m_fFinalE=0.4)
qrx_record_cli_case(lxa_no_dialog_30 "^result 1\n.*m_fHighE = 0.400000006\nm_fLowE = -0.100000001\n.*m_fInitPolarity = 1\n" LxA edit m_iTechnique=30 m_fInitE=-0.1 m_fFinalE=0.4)
qrx_record_cli_case(lxa_no_dialog_100 "^result 1\n.*m_fHighE = 0.400000006\nm_fLowE = -0.100000001\n.*m_fInitPolarity = 1\n" LxA edit m_iTechnique=100 m_fInitE=-0.1 m_fFinalE=0.4)
# The index table: 12 is the first charge range, 5 the same value; 16 and -1 keep it.
qrx_record_cli_case(lxa_index_12 "m_fSensitivity = 9.99999997e-007\n" LxA edit m_iTechnique=23 m_iSensIndex=12)
qrx_record_cli_case(lxa_index_5 "m_fSensitivity = 9.99999997e-007\n" LxA edit m_iTechnique=23 m_iSensIndex=5)
qrx_record_cli_case(lxa_index_16 "m_fSensitivity = 2\n" LxA edit m_iTechnique=23 m_iSensIndex=16)
qrx_record_cli_case(lxa_index_minus_1 "m_fSensitivity = 2\n" LxA edit m_iTechnique=23 m_iSensIndex=-1)
# Potentials and quiet time.
qrx_record_cli_case(lxa_rounding "m_fInitE = 0.123000003\nm_fFinalE = -0.00100000005\n.*m_fQuietTime = 0.200000003\n" LxA check m_iTechnique=6 m_fInitE=0.12345 m_fFinalE=-0.0005 m_fQuietTime=0.29)
# CV polarity from the window's order; CA keeps the dialog's.
qrx_record_cli_case(lxa_cv_ordered "m_fHighE = 1\nm_fLowE = -1\n.*m_fInitPolarity = 1\n" LxA check m_fHighE=1 m_fLowE=-1 m_fInitPolarity=0)
qrx_record_cli_case(lxa_cv_reversed "m_fHighE = 1\nm_fLowE = -1\n.*m_fInitPolarity = 0\n" LxA check m_fHighE=-1 m_fLowE=1 m_fInitPolarity=1)
qrx_record_cli_case(lxa_ca_keeps "m_fHighE = 1\nm_fLowE = -1\n.*m_fInitPolarity = 0\n" LxA check m_iTechnique=4 m_fHighE=1 m_fLowE=-1 m_fInitPolarity=0)
# Final E 0.8 clamped to the high limit 0.5, then the second segment dropped.
qrx_record_cli_case(lxa_cv_final_e "m_bEnableFinalE = 0\n.*m_fFinalE = 0.5\n.*m_fInitPolarity = 1\nm_fCycles = 1\nm_fSegments = 1\n" LxA check m_fInitE=-0.2 m_fHighE=0.5 m_fLowE=-0.2 m_fFinalE=0.8 m_fSegments=2 m_fCycles=2 m_bEnableFinalE=1)
qrx_record_cli_case(lxa_cv_one_segment "m_bEnableFinalE = 0\n" LxA check m_fSegments=1 m_fCycles=1 m_bEnableFinalE=1 m_fHighE=0.5)
# Impedance decades up to 1 MHz; FT at most 2.25 V.
qrx_record_cli_case(lxa_imp_decades "m_fLowFreq = 1000\nm_fHighFreq = 100000\n" LxA check m_iTechnique=14 m_fHighFreq=50000 m_fLowFreq=5000)
qrx_record_cli_case(lxa_imp_stays "m_fLowFreq = 20000\nm_fHighFreq = 100500\n" LxA check m_iTechnique=14 m_fHighFreq=100500 m_fLowFreq=20000)
qrx_record_cli_case(lxa_imp_ft_amplitude "m_fAmplitude = 2.25\n" LxA check m_iTechnique=14 m_bFtMode=1 m_fAmplitude=3)
# Impedance - time: 5 cycles at 1 Hz take 5 s; ten samples make 50 s.
qrx_record_cli_case(lxa_impt "m_fSampleInterval = 5\n.*m_fRunTime = 50\n" LxA check m_iTechnique=17 m_fFrequency=1 m_fBandCycles[0]=5 m_fSampleInterval=2 m_fRunTime=30)
qrx_record_cli_case(lxa_impt_zero_frequency "^m_b.*m_fSampleInterval = [1-9][0-9]*\n" LxA check m_iTechnique=17 m_fFrequency=0)
# Special steps: step 4 too short, step 2's width leaves 5 ms, step 6's width raised to 5 ms;
# two sampled steps share the data length.
qrx_record_cli_case(lxa_special_steps "^m_b.*m_fCycles = 131072\n.*m_fStepTime.3. = 0\n.*m_fSweepScanRate.1. = 0.495000005\nm_fSweepScanRate.2. = 0\nm_fSweepScanRate.3. = 0\nm_fSweepScanRate.4. = 0\nm_fSweepScanRate.5. = 0.00499999989\n" LxA check m_iTechnique=31 m_fCycles=200000 m_fStepTime[0]=1 m_fStepTime[1]=0.5 m_fStepTime[2]=1 m_fStepTime[3]=0.005 m_fStepTime[4]=1 m_fStepTime[5]=1 m_fSweepScanRate[1]=0.498 m_fSweepScanRate[3]=0.002 m_fSweepScanRate[5]=0.003 --env dataLength=262144)
# The sensitivity ladder: up to the next decade; the default 2 A/V is index 0; below the last
# threshold nothing changes.
qrx_record_cli_case(lxa_sens_0_02 "m_iSensIndex = 0\n.*m_fSensitivity = 0.100000001\n" LxA sens m_fSensitivity=0.02)
qrx_record_cli_case(lxa_sens_0_005 "m_iSensIndex = 1\n.*m_fSensitivity = 0.00999999978\n" LxA sens m_fSensitivity=0.005)
qrx_record_cli_case(lxa_sens_default "m_iSensIndex = 0\n.*m_fSensitivity = 0.100000001\n" LxA sens)
qrx_record_cli_case(lxa_sens_tiny "m_iSensIndex = 15\n.*m_fSensitivity = 4.99999991e-014\n" LxA sens m_fSensitivity=5e-14)
qrx_record_cli_case(lxa_sens_cc "m_iSensIndex = 13\n.*m_fSensitivity = 1.00000001e-007\n" LxA sens m_iTechnique=5 m_iSensIndex=13)
